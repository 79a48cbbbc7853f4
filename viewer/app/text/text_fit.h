// Sizing what must hold the texts of every loaded language: the widest text a language key has in
// any of them, measured as the toolkit's labels measure their size hints (DirectWrite, the
// process-wide fonts). A column sized with it when its window is built fits whichever language is
// chosen later, and does not move when the language changes.
//
// UI thread only; before the toolkit is initialised every width is 0.
#pragma once

// The widest one-line text, in DIPs, that any loaded language shows for the key (a language
// without the key shows the key itself), at this size and DirectWrite weight (400 normal, 600
// as bold labels draw).
float widest_language_text(const char* key, float font_size, int weight);
