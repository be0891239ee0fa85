// The field editor: one line of text typed at the cursor.
#pragma once
#include <cstdint>
#include <string>

// Edits a field that starts at the cursor and has room for MaxLength
// characters (0 means 255, and 255 is stored back). Echoes every key taken;
// Backspace takes back the last one. FieldText on return: the text typed
// after Enter, character 27 after Escape, "F1".."F10" after a function key,
// or the text typed when a long key text ran the echo past the field's end.
// A stop asked for (console/signals.h) ends the edit with the text typed so
// far: the caller looks at StopAsked.
void GETKEYS(int16_t& MaxLength, std::string& FieldText);
