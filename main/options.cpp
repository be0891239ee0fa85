/*
 * Searches the command text for the table's options in passes that depend on their order, since
 * the blanking changes the text the later one reads. Each result sits at its row's index, which is
 * how Option finds it by name.
 */
#include "main/options.h"

#include <cstdlib>
#include <cstring>

OptionsFound FindOptions(std::string& w) {
    OptionsFound found;
    // Numbers first, then the blanking, then the names, so that "/FQ.TXT/NE"
    // names Q.TXT while "/X3/NE" still reads 3.
    for (size_t i = 0; i < std::size(Options); ++i) {
        size_t p = w.find(Options[i].Name);
        if (p == std::string::npos) continue;
        found[i].Found = true;
        if (Options[i].Value != NumberValue) continue;
        size_t start = p + std::strlen(Options[i].Name);
        size_t end = w.find('/', start);
        // In "/X3/NE" the value starts at 2 and the next "/" is at 3, giving "3"; without a later
        // "/" it runs to the end.
        found[i].Value = w.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    for (const OptionRow& row : Options) {
        size_t p = row.EndsName ? w.find(row.Name) : std::string::npos;
        if (p != std::string::npos) w.replace(p, std::strlen(row.Name), std::string(std::strlen(row.Name), ' '));
    }
    for (size_t i = 0; i < std::size(Options); ++i) {
        if (Options[i].Value != NameValue || !found[i].Found) continue;
        // Still present: blanking "/NE" cannot touch a "/F".
        size_t p = w.find(Options[i].Name);
        // Control characters in a name are dropped; a blank ends it.
        for (size_t j = p + std::strlen(Options[i].Name); j < w.size() && w[j] != ' '; ++j)
            if ((unsigned char)w[j] > 32) found[i].Value += w[j];
    }
    return found;
}

const OptionFound& Option(const OptionsFound& found, const char* name) {
    for (size_t i = 0; i < std::size(Options); ++i)
        if (std::strcmp(Options[i].Name, name) == 0) return found[i];
    std::abort();
}

bool StartsWithOption(const std::string& text) {
    for (const OptionRow& row : Options)
        if (text.compare(0, std::strlen(row.Name), row.Name) == 0) return true;
    return false;
}
