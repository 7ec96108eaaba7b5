#pragma once

#include "FFmpegCameraManager.h"
#include "WaitUntil.h"

#include <cstdint>
#include <vector>

// The pictures the first `tiles` cameras of a window have decoded, for tests that wait for tiles to
// play (again).
class TilePictures
{
public:
    TilePictures(const FFmpegCameraManager& manager, int tiles) : m_manager(manager), m_tiles(tiles) {}

    uint64_t of(int tile) const { return m_manager.camera(tile)->decoder().video().decodedPictures(); }

    std::vector<uint64_t> now() const
    {
        std::vector<uint64_t> counts;
        for (int tile = 0; tile < m_tiles; ++tile)
            counts.push_back(of(tile));
        return counts;
    }

    // Every tile shows `more` pictures beyond `since` (none: from the start) within the time.
    bool grow(const std::vector<uint64_t>& since, uint64_t more, int timeoutMs) const
    {
        return waitUntil(
            [&] {
                for (int tile = 0; tile < m_tiles; ++tile)
                    if (of(tile) < (since.empty() ? 0 : since[size_t(tile)]) + more)
                        return false;
                return true;
            },
            timeoutMs);
    }

private:
    const FFmpegCameraManager& m_manager;
    const int m_tiles;
};
