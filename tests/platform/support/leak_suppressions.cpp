// What the leak checker of sanitizer builds is not to report in these tests: D-Bus, which SDL's
// video opens for the screen saver and input methods, keeps its connection's buffers until the
// process ends (SDL shuts D-Bus down only at a full SDL_Quit, which would end the sound too).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
