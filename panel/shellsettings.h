#pragma once
// Installation settings of the shell, kept in the settings store (organisation
// "Solvane Soft", application "presscon"): the built-in service accounts, the password
// that sudo asks for, and the default cloud upload address. Each has a built-in default
// that a setting overrides. Passwords are read here and handed on; they are never logged.
#include <QString>

class ShellSettings {
public:
    struct Account {
        QString name;
        QString password;
        int level = 0;
    };

    // Built-in accounts in the order the start-up check handles them: the builder
    // account (98), a service account (100), "root" (100) and a support account (99).
    static Account builderAccount();
    static Account serviceAccount();
    static Account rootAccount();
    static Account supportAccount();

    // Password written to sudo's standard input for the halt at shut-down.
    static QString sudoPassword();
    // Cloud upload base address when "cloud_addr" gives none (path "/api/upload/").
    static QString defaultCloudAddress();

    // The settings store holds secrets: its folder is narrowed to the owner (0700) and its
    // file is made, when missing, and kept readable and writable by the owner only (0600).
    // Rewrites of the store keep the file's mode. False when either cannot be done.
    static bool protectStore();

    // Settings keys (group/key), for installers and tests.
    static const char* const kBuilderName;
    static const char* const kBuilderPassword;
    static const char* const kServiceName;
    static const char* const kServicePassword;
    static const char* const kRootPassword;
    static const char* const kSupportName;
    static const char* const kSupportPassword;
    static const char* const kSudoPassword;
    static const char* const kCloudAddress;
};
