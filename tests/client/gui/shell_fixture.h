#pragma once
// What the client-shell tests share: message boxes read instead of shown, a secret store in
// memory, and a scratch directory for settings files.
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include "client/app/password_store.h"
#include "client/output/output.h"

struct MessageBoxes {
    QStringList texts;
    MessageBoxes() {
        output::setMessageBox([this](QWidget*, const QString& t) { texts << t; });
    }
    ~MessageBoxes() { output::setMessageBox({}); }
    QString last() const { return texts.isEmpty() ? QString() : texts.last(); }
};

class MemoryPasswordStore : public PasswordStore {
public:
    bool works = true;
    QMap<QString, QString> secrets;
    bool available(QString* why) override {
        if (why) *why = works ? QString() : QStringLiteral("没有可用的系统密钥环，无法保存密码");
        return works;
    }
    QString read(const QString& key) override { return secrets.value(key); }
    bool write(const QString& key, const QString& secret) override {
        secrets.insert(key, secret);
        return true;
    }
    void remove(const QString& key) override { secrets.remove(key); }
};
