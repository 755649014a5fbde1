// The clip read over PCM bytes held in memory, shared by the WAVE source and the fully decoded Ogg
// source.
#pragma once

#include "framework/sound/sound_source.h"

#include <cstddef>

// Copies the next bytes of the clip [request->startMs, request->endMs) of `pcm` into the request's
// buffer: the clip starts at the first whole block at or after its start time and ends at the last
// whole block boundary at or before its end time, never past the end of the PCM. Stores and answers
// the bytes delivered; 0 for an empty clip, a position at or past its end, or a format without a
// byte rate or block size.
DWORD ReadPcmClip(const BYTE* pcm, std::size_t pcmSize, const WAVEFORMATEX& format, KtPlayRequest* request);
