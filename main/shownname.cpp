/*
 * Shortens a long name by cutting out its middle.
 */
#include "main/shownname.h"

std::string ShownName(const std::string& name, size_t width) {
    if (name.size() <= width) return name;
    if (width <= 3) return name.substr(name.size() - width);
    // Width 10 gives head 3 and tail 4, which with the dots make 10.
    size_t head = (width - 3) / 2;
    size_t tail = width - 3 - head;
    return name.substr(0, head) + "..." + name.substr(name.size() - tail);
}
