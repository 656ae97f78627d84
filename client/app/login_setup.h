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
    // A fingerprint the user got from the server's administrator (or scripts/run from the server
    // it started): a certificate with it is trusted, and pinned, without asking.
    QString trustedFingerprint;
    // Overrides the saved "加密连接" choice for this run when not Saved.
    enum class Encryption { Saved, On, Off } encryption = Encryption::Saved;

    static LoginSetup& current();
};
