#pragma once
// The restricted editor's limits as a value: tube types required, idle bias 10-30 mA, the fault
// settings locked and restore hidden. The build chooses it; the window and the command-line tool
// hand it to validation, so nothing reads it from a global.
struct Restrictions {
    bool restrictedEditor = false;

    // What this build was configured with (HALVORIX_ZKT_ENABLED).
    static constexpr Restrictions ofBuild() { return {bool(HALVORIX_ZKT)}; }
    static constexpr Restrictions restricted() { return {true}; }
    static constexpr Restrictions none() { return {false}; }
};
