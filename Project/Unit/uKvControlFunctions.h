#pragma once
// Application-wide control helpers.

// Hint timings for the whole application, in milliseconds: a hint shows `delay` after the mouse
// rests on a control, `shortDelay` after it moves to another control while a hint is showing,
// and hides after `hideDelay`.
void SetHintPauses(int delay, int shortDelay, int hideDelay);
