#pragma once

// Why a library operation failed when the file system did not say; the file system's own errors
// pass through as std::filesystem::filesystem_error. Callers that show a failure word it themselves.

#include <exception>

class LibraryError : public std::exception {
public:
    enum Case { encode, notFound };

    LibraryError(Case c) : m_case(c) {}   // implicit: `throw LibraryError::notFound` reads as the case

    [[nodiscard]] Case value() const { return m_case; }
    [[nodiscard]] const char* what() const noexcept override;

    friend bool operator==(const LibraryError& a, const LibraryError& b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};
