// The program Kuvo. Until the game's application is in, the program is the framework's
// application with the game's create parameters and an empty screen: it starts (one instance;
// a second start brings the first to the front), runs its message loop, answers the instance
// channel and exits cleanly.

#include "framework/app/app.h"
#include "framework/app/app_globals.h"
#include "framework/app/entry.h"
#include "platform/display.h"
#include "platform/resources.h"

namespace {

// Loaded from the string table: string 1 the title, string 2 the window class.
WCHAR s_title[128];
WCHAR s_windowClass[128];

class CKuvoApp : public CKtApp {
public:
    void GetCreateParams(KtCreateParams* params) override
    {
        LoadStringW(GetInstance(), 1, s_title, 128);
        LoadStringW(GetInstance(), 2, s_windowClass, 128);
        params->title = s_title;
        params->windowClass = s_windowClass;
        params->x = 0;
        params->y = 0;
        params->width = 320;
        params->height = 240;
        params->allowMultipleInstances = FALSE;
        const int rotation = GetDisplayRotation();
        params->orientation = rotation == 0 ? 1 : rotation;
    }

    int OnInit(GXDisplayProperties*) override
    {
        KtFlushFrameBuffer();  // Shows the empty (black) screen.
        return 1;
    }

    int OnExit() override { return 0; }
};

CKuvoApp g_kuvo;

}  // namespace

int main()
{
    static int moduleMarker = 0;  // The module instance only has to be a non-null handle.
    return WinMain(&moduleMarker, nullptr, nullptr, 5);
}
