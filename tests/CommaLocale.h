#pragma once

// Puts the process under a locale whose decimal mark is a comma, as a German or French user's is,
// built on the spot so that the test does not depend on which locales the machine has.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

class CommaLocale : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string folder = m_folder.path().toStdString();
        std::ofstream(folder + "/comma") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
        const std::string command = "localedef -c -i '" + folder + "/comma' -f UTF-8 '" + folder + "/xx_XX.UTF-8' >/dev/null 2>&1";
        static_cast<void>(std::system(command.c_str()));
        setenv("LOCPATH", folder.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_NUMERIC, "xx_XX.UTF-8"), nullptr) << "localedef could not build the test locale";
        ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    }
    void TearDown() override
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }

private:
    QTemporaryDir m_folder;
};
