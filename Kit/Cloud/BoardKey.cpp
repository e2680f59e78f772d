/*
 * Mixes the scope's text hash into the board's with shifts, so equal keys hash alike and order
 * counts.
 */
#include "Kit/Cloud/BoardKey.h"

#include <string_view>

std::size_t std::hash<BoardKey>::operator()(const BoardKey& key) const noexcept
{
    const std::hash<std::string_view> text;
    std::size_t h = text(RawText::rawValue(key.board));
    h ^= text(RawText::rawValue(key.scope)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}
