// Damaged data run: one file of a copy of the built data folder spoilt, and the game
// played on it by the eager player of tools/common/DamageRun.h.
//
//   kv_damagerun <built data folder> <file in it> <missing|empty|cut-short|corrupt> <scratch folder> [notice.png]
//
// With a fifth argument the screen with the end notice, when there was one, is
// written there.
// A file only a later world or the card game reads is met there (the player's
// progress reaches that world, the card game is opened in its first day); any other
// file's sections of the resource index are loaded at the main menu.
// Prints one tab-separated line: the file, the damage, the outcome (went-on,
// went-on-told, ended-with-notice, STUCK, ENDED-UNTOLD, UNNAMED when no notice names the
// file, TOLD-TWICE when it is told more than once) and what was told or how far the
// player got, then the farthest place reached (the day, its card game), the step the
// end notice came after, and the last step. Exits 0 for the first three, 1 for the others, 2 on bad arguments.
// Run it in a scratch home (scripts/damage-data.sh does).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/common/DamageRun.h"

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: kv_damagerun <built data folder> <file in it> <missing|empty|cut-short|corrupt> "
                     "<scratch folder>\n";
        return 2;
    }
    const fs::path built = fs::absolute(argv[1]);
    const std::string file = argv[2];
    const std::string damageWord = argv[3];
    kvtools::Damage damage = kvtools::Damage::Missing;
    bool known = false;
    for (const kvtools::Damage each :
         {kvtools::Damage::Missing, kvtools::Damage::Empty, kvtools::Damage::CutShort, kvtools::Damage::Corrupt})
        if (damageWord == kvtools::damageName(each)) {
            damage = each;
            known = true;
        }
    const fs::path copy = fs::absolute(argv[4]) / "data";
    if (!known || !fs::is_regular_file(built / file)) {
        std::cerr << "kv_damagerun: no damage '" << damageWord << "' or no file " << (built / file) << "\n";
        return 2;
    }
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    if (!kvtools::copyDataFolder(built, copy) || !kvtools::damageFile(copy / file, damage)) {
        std::cerr << "kv_damagerun: cannot make the damaged copy in " << copy << "\n";
        return 2;
    }
    // The sections of the file's folder are loaded, so that files only later days read
    // are met as well.
    const kvtools::DamageOutcome outcome = kvtools::playDamagedData(copy, true, file);
    std::string detail;
    if (!outcome.endNotice.empty())
        detail = outcome.endNotice;
    else if (!outcome.told.empty())
        detail = outcome.told.front();
    else
        detail = "last step: " + outcome.lastStep;
    for (char& c : detail)
        if (c == '\t' || c == '\n')
            c = ' ';
    if (argc == 6 && outcome.noticeShot.width > 0)
        kvtools::writePng(argv[5], outcome.noticeShot);
    // A notice must name the file the player has to get back, and tell it once.
    std::string outcomeWord = kvtools::outcomeName(outcome.kind);
    const auto names = [&file](const std::string& text) { return text.find(file) != std::string::npos; };
    if (outcome.kind == kvtools::DamageOutcome::EndedWithNotice && !names(outcome.endNotice))
        outcomeWord = "UNNAMED";
    // One file damaged is one notice: a second one, naming it or not, is told twice.
    if (outcome.kind == kvtools::DamageOutcome::WentOnTold) {
        const auto naming = std::count_if(outcome.told.begin(), outcome.told.end(), names);
        if (naming == 0)
            outcomeWord = "UNNAMED";
        else if (outcome.told.size() > 1)
            outcomeWord = "TOLD-TWICE";
    }
    std::string reached = "reached " + (outcome.reached.empty() ? std::string("no day") : outcome.reached) +
                          (outcome.endedAfter.empty() ? std::string() : "; ended after: " + outcome.endedAfter) +
                          "; last step: " + outcome.lastStep;
    for (char& c : reached)
        if (c == '\t' || c == '\n')
            c = ' ';
    std::cout << file << '\t' << damageWord << '\t' << outcomeWord << '\t' << detail << '\t' << reached << std::endl;
    fs::remove_all(copy, ignored);
    const bool fine = outcomeWord == "went-on" || outcomeWord == "went-on-told" || outcomeWord == "ended-with-notice";
    return fine ? 0 : 1;
}
