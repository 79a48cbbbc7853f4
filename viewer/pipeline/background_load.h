// The background decode worker and its hand-over to the UI thread: a large file is decoded on a
// worker thread, its result published in one shared record, and taken on the UI thread by the
// 16 ms poll or by WM_BG_DECODE_DONE, whichever comes first.
#pragma once

// The main window's handler of WM_BG_DECODE_DONE. UI thread.
void on_bg_decode_message();
