/*
 * Folds a copy byte by byte, so the length never changes.
 */
#include "base/dosfold.h"

std::string DosFoldText(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = DosFold(c);
    return out;
}
