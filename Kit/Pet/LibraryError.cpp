/*
 * Gives each case a constant text, so what() allocates nothing.
 */
#include "Kit/Pet/LibraryError.h"

const char* LibraryError::what() const noexcept
{
    return m_case == encode ? "the picture could not be encoded as PNG" : "no such item in the library";
}
