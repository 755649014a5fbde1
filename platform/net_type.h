// Which kind of network the device is on. A Linux machine has no dial-up links, so the stand-in
// answers the wireless/local value; tests substitute a source that answers the cellular one.
#pragma once

enum enNETTYPE {
    NETTYPE_WIFI = 1,        // No dial-up connection: a wireless or local network.
    NETTYPE_ACTIVESYNC = 2,  // A desktop link.
    NETTYPE_CELLULAR = 3,    // A cellular data line.
};

enNETTYPE KtActiveNetworkType();
