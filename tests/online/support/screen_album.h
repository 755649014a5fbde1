// Pictures of the presented screen taken during a walk through the game, checked for flaws a
// player sees (a colour-key colour reaching the display) and laid out on a contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CHeadlessHarness;

class CScreenAlbum {
public:
    struct CShot {
        std::string name;
        int width = 0;
        int height = 0;
        std::vector<std::uint16_t> pixels;  // RGB565, rows packed.
    };

    explicit CScreenAlbum(CHeadlessHarness& harness) : m_harness(harness) {}

    ~CScreenAlbum();

    // Takes the frame as last presented.
    void Take(const std::string& name);
    // Takes every presented frame that differs from the one before, named "<name> <n>", until
    // StopTakingPresents: for sequences the game draws without pausing between frames.
    void TakeEachPresent(const std::string& name);
    void StopTakingPresents();
    const std::vector<CShot>& Shots() const { return m_shots; }

    // Writes every shot at twice its size, labelled, in rows of `columns`; false when it could
    // not be written.
    bool WriteContactSheet(const std::string& path, int columns = 4) const;
    // One shot alone, at twice its size.
    bool WriteShot(std::size_t index, const std::string& path) const;

private:
    CHeadlessHarness& m_harness;
    std::vector<CShot> m_shots;
};

// The colour keys of the skins as the 16-bit display holds them: pixels of these colours are
// meant to be transparent and never reach the display.
bool IsColourKeyPixel(std::uint16_t pixel);
// Pixels of the shot in a key colour (at most `limit` of them, as "x,y").
std::vector<std::string> ColourKeyPixels(const CScreenAlbum::CShot& shot, std::size_t limit = 8);
