// Saves settings and credentials over and over until it is killed, so a
// test can kill it at any point of a save.

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/Engine.h"
#include "engine/PlayerPrefs.h"
#include "platform/FileCredentialStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ql_save_loop FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    ql::engine::Engine engine({folder / "cache", folder, folder / "assets"});
    ql::FileCredentialStore credentials(folder / "credentials.json");
    const std::string bulk(256 * 1024, 'x');
    for (long round = 0;; ++round) {
        ql::engine::PlayerPrefs::SetString("round", std::to_string(round));
        ql::engine::PlayerPrefs::SetString("bulk", bulk + std::to_string(round));
        ql::engine::PlayerPrefs::Save();
        credentials.Write("token", std::to_string(round));
        if (round == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
}
