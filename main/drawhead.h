// The header panel at the top of the screen.
#pragma once

// Draws the panel (HeaderTitle in its top edge, the program's title and the
// author credit, a rule, StatusText) and leaves the cursor right behind
// StatusText, where the prompt field begins.
void DRAWHEAD();
