#pragma once

// Each test process owns its runtime folder (XDG_RUNTIME_DIR), so that the single-instance
// socket, Qt's own runtime files and sound servers' sockets never meet those of a test running
// beside it. Made before the application object, kept until the process ends.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

class OwnRuntime {
public:
    OwnRuntime()
    {
        // A temporary folder is the owner's alone (0700), as a runtime folder must be.
        if (m_folder.isValid())
            setenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()).constData(), 1);
    }

private:
    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/tessiv-runtime-XXXXXX")};
};
