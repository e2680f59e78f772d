/*
 * Checks that switching the login item on writes an autostart entry which starts exactly the given
 * program, and that switching it off removes the entry. The tests write real files under a
 * temporary folder and read them back through GLib, so the escaping is judged by a separate parser
 * as well as by its expected text. The fixture gives each test a fresh folder, and the Exec cases
 * reuse it with a table of awkward paths.
 */
#include "Platform/LoginItem/LoginItem.h"

#include <QFile>
#include <QTemporaryDir>

#include <glib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

// The program a desktop would start for the entry's Exec line: the key file's string escapes
// undone by GLib, the quoting by GLib's shell-style parser, then the doubled % of field codes.
std::optional<std::string> launchedProgram(const QString& file)
{
    GKeyFile* keys = g_key_file_new();
    std::optional<std::string> program;
    if (g_key_file_load_from_file(keys, file.toLocal8Bit().constData(), G_KEY_FILE_NONE, nullptr)) {
        gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        gchar** argv = nullptr;
        // Exactly one argument may come out: a path whose spaces were left unquoted would split
        // into several and give no program.
        if (exec && g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc == 1) {
            // "%%" stands for "%"; built afresh, since GCC 12 at -O3 misreads replace() in place.
            std::string first;
            // For "/opt/100%%/tessiv" the first % is copied and the second skipped, which gives
            // "/opt/100%/tessiv". Looking one character ahead stays inside the string because of
            // its closing null.
            for (const char* c = argv[0]; *c; ++c) {
                first += *c;
                if (c[0] == '%' && c[1] == '%')
                    ++c;
            }
            program = first;
        }
        // Both calls accept null, so a missing Exec key or a failed parse needs no branch of its
        // own.
        g_strfreev(argv);
        g_free(exec);
    }
    g_key_file_free(keys);
    return program;
}

struct LoginItemTest : testing::Test {
    QTemporaryDir config;
};

}   // namespace

TEST_F(LoginItemTest, EnablingWritesTheAutostartEntryUnderTheXdgConfigFolderAndDisablingRemovesIt)
{
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    // The folder is worked out while the variable names the temporary one. The item holds on to
    // it, as file() still points there after the variable is set again.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    Platform::LoginItem item(Platform::LoginItem::standardFolder(), QStringLiteral("/opt/tessiv/bin/tessiv"));
    qputenv("XDG_CONFIG_HOME", before);

    EXPECT_EQ(item.file(), config.path() + QStringLiteral("/autostart/com.halvane.tessiv.desktop"));
    EXPECT_FALSE(item.isEnabled());
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(launchedProgram(item.file()), "/opt/tessiv/bin/tessiv");
    // Enabling an item that is already on must leave it on.
    item.setEnabled(true);
    EXPECT_TRUE(item.isEnabled());
    item.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.file()));
    EXPECT_NO_THROW(item.setEnabled(false)) << "nothing to remove is no failure";
}

TEST_F(LoginItemTest, AFolderThatCannotBeMadeIsAReadableFailure)
{
    // A plain file takes the place of the parent folder, so creating "autostart" below it fails
    // even for root, whom folder permissions would not stop.
    std::ofstream(std::filesystem::path(config.path().toStdString()) / "file") << "in the way";
    Platform::LoginItem item(config.path() + QStringLiteral("/file"), QStringLiteral("/usr/bin/tessiv"));
    try {
        item.setEnabled(true);
        FAIL() << "enabled under a file";
    } catch (const Platform::LoginItem::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/file/autostart"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(item.isEnabled());
}

struct ExecCase {
    const char* name;
    const char* program;
    const char* exec;   // as written in the file
};
class LoginItemExec : public LoginItemTest, public testing::WithParamInterface<ExecCase> {};

TEST_P(LoginItemExec, TheExecLineStartsExactlyTheProgram)
{
    const ExecCase& c = GetParam();
    const QString program = QString::fromUtf8(c.program);
    EXPECT_EQ(Platform::LoginItem::execArgument(program), QString::fromUtf8(c.exec));
    Platform::LoginItem item(config.path(), program);
    item.setEnabled(true);
    EXPECT_EQ(launchedProgram(item.file()), std::string(c.program));
}

// A path passes through two layers. Quoting turns one backslash into two, and the key file's
// string escapes double each of those, giving four; a dollar sign gets one backslash from the
// quoting, which becomes two. A percent sign is only doubled.
INSTANTIATE_TEST_SUITE_P(Cases, LoginItemExec, testing::Values(
    ExecCase{"Plain", "/usr/bin/tessiv", R"("/usr/bin/tessiv")"},
    ExecCase{"Spaces", "/home/me/My Apps/Tessiv App/tessiv", R"("/home/me/My Apps/Tessiv App/tessiv")"},
    ExecCase{"QuotesAndDollars", R"(/opt/it's "$HOME"/`tessiv`)", R"("/opt/it's \\"\\$HOME\\"/\\`tessiv\\`")"},
    ExecCase{"Backslash", R"(/opt/back\slash/tessiv)", R"("/opt/back\\\\slash/tessiv")"},
    ExecCase{"Percent", "/opt/100%/tessiv", R"("/opt/100%%/tessiv")"}),
    [](const auto& info) { return std::string(info.param.name); });
