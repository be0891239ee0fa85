// Test seam: every frame DRAWWIN draws, kept in a list the test holds. A
// growing window paints each frame over the one before, so the screen alone
// shows only the last. The program itself never installs one.
#pragma once
#include <string>
#include <vector>

struct DrawwinFrame {
    int Top, Left, Bottom, Right;  // interior
    std::string TopLine;           // the top edge as written, CP437
};

// Every frame drawn from now on is added to frames; nullptr ends the record.
void RecordFramesForTests(std::vector<DrawwinFrame>* frames);
