#pragma once
// Where a saved login password lives: the desktop's secret store, never the settings file.
#include <QString>

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // false when nothing can be stored; why says what the user can do about it.
    virtual bool available(QString* why) = 0;
    virtual QString read(const QString& key) = 0;
    virtual bool write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
};

// The desktop keyring through QtKeychain. The first use probes it, with a time limit, since a
// session without a keyring service may otherwise keep the login dialog waiting.
class KeychainPasswordStore : public PasswordStore {
public:
    explicit KeychainPasswordStore(QString service) : service_(std::move(service)) {}
    bool available(QString* why) override;
    QString read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    void remove(const QString& key) override;

private:
    QString service_;
    int probed_ = 0; // 0 not yet, 1 works, -1 does not
    QString why_;
};
