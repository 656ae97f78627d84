#pragma once
// What every login dialog of this process starts from: where the settings live, where a saved
// password lives, and the values given on the command line.
#include <QString>

class PasswordStore;

struct LoginSetup {
    QString settingsFile;  // empty: the per-user DOZUV/Client settings
    PasswordStore* passwords = nullptr; // nullptr: the desktop keyring
    // Pre-filled over the saved values; they are saved only by a successful login.
    QString server, port, user;

    static LoginSetup& current();
};
