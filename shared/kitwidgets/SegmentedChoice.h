#pragma once
// A few buttons of one group that choose one thing (segments: a range, a
// mode, a theme) behave as a radio group does for the keyboard and a screen
// reader: one Tab stop, at the chosen segment (the first enabled one when
// none is chosen); Left and Up, Right and Down, Home and End move the choice
// and the focus with it; Tab and Shift+Tab leave the group. Each segment is
// read as a radio button, checked when it is the choice, within the group
// of the choice's name that holds them.

class QButtonGroup;

namespace corvane::kit {

// Call once the group holds its buttons and they show the current choice.
// The group's parent, when named, is read as the group.
void makeSegmented(QButtonGroup* group);

// After the choice changed without a new drawing (a segment checked by
// code): the Tab stop moves to it.
void followChoice(QButtonGroup* group);

}  // namespace corvane::kit
