#pragma once

// What the computer says of itself, for the support report and the sensor test's files: the
// product name from the firmware's DMI table, the processor's model name and the distribution's
// pretty name. Each file is read afresh, only up to its first zero byte and first line, decoded as
// UTF-8 with bad bytes replaced; a missing, unreadable or empty value is absent.

#include <QString>

#include <filesystem>
#include <optional>

class SystemValues {
public:
    // Tests put a fake tree under another root.
    explicit SystemValues(std::filesystem::path root = "/") : m_root(std::move(root)) {}

    // /sys/class/dmi/id/product_name.
    [[nodiscard]] std::optional<QString> model() const;
    // The first "model name" of /proc/cpuinfo.
    [[nodiscard]] std::optional<QString> chip() const;
    // PRETTY_NAME of /etc/os-release, else /usr/lib/os-release; "Linux" without either, as the
    // format prescribes for a missing name.
    [[nodiscard]] QString system() const;

    // The model, or the stand-in the report and the file names use when it cannot be read.
    [[nodiscard]] QString modelOrUnknown() const;

private:
    std::filesystem::path m_root;
};
