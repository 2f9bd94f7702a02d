// Interval sliders (positions to seconds) and duration texts.
#pragma once

// The slider's highest position for a minimum of 0..60 seconds: 231 - minimum, so that positions
// 0..IntervalSliderRange (minimum) run from the minimum to one day.
int IntervalSliderRange(int minimum);
// Seconds for a slider position: one-second steps up to a minute, then ever coarser steps up to a day.
// Positions are taken within 0..IntervalSliderRange (minimum).
int IntervalSliderToSeconds(int position, int minimum);
// "hh:mm:ss", or "mm:ss" when shortForm is set and the duration is under an hour. The text lives in
// one static buffer that the next call overwrites.
const char* FormatDuration(int seconds, bool shortForm);
