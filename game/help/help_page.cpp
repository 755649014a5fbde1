/*
 * Deletes the header font; the body picture goes with its unique_ptr.
 */
#include "game/help/help_page.h"

CHelpPage::~CHelpPage()
{
    if (headerFont != nullptr) DeleteObject(headerFont);
}
