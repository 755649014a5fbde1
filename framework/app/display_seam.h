// The display, input and shell steps of the application's start-up, suspend and resume, and the
// paint frame of widget drawing: one place where the application meets the display code
// (framework/render/video_buffer.h, framework/canvas) and the device's shell and key click.
#pragma once

#include "platform/base/types.h"
#include "platform/display.h"

class CKtCanvas;

// Opens the display for the main window and fills the display record; -1 on failure.
int KtSeamOpenDisplay(HWND window, GXDisplayProperties* display);
void KtSeamCloseDisplay();
void KtSeamSuspendDisplay();
void KtSeamResumeDisplay();
void KtSeamOpenInput();
void KtSeamCloseInput();
// The shell's full-screen call: 0x2A hides the taskbar, input-panel button and start icon, 0x15
// shows them (nothing to do on the desktop).
void KtSeamFullScreen(DWORD flags);
// The key click: on = the game's setting while the program has the focus, off = restore.
void KtSeamKeyClick(bool gameSetting);
// The canvas's paint frame around a container's drawing.
void KtSeamBeginPaint(CKtCanvas* canvas);
void KtSeamEndPaint(CKtCanvas* canvas);
