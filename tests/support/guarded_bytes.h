// Bytes that end at an unreadable page, so that reading or writing past them kills the test.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>

namespace kovra::test {

// The span part is the view and the class owns the mapping beneath it; copying is deleted because
// a second owner would unmap the same pages.
class guarded_bytes : public std::span<std::uint8_t> {
public:
    guarded_bytes(std::size_t size, std::mt19937& random) : guarded_bytes(size) {
        std::ranges::generate(*this, std::ref(random));
    }
    guarded_bytes(std::size_t size, std::uint8_t fill) : guarded_bytes(size) {
        std::ranges::fill(*this, fill);
    }
    guarded_bytes(const guarded_bytes&) = delete;
    guarded_bytes& operator=(const guarded_bytes&) = delete;
    ~guarded_bytes() { munmap(pages_, mapped_); }

private:
    // One page more than size / page holds the data, and another is the guard. For 100 bytes that
    // makes 2 pages, with the data at offsets 3996 to 4095.
    explicit guarded_bytes(std::size_t size) : mapped_((size / page + 2) * page) {
        pages_ = static_cast<std::uint8_t*>(
            mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::uint8_t* const guard = pages_ + mapped_ - page;
        mprotect(guard, page, PROT_NONE);
        // The view is set to end exactly where the guard begins, so its start is page-aligned only
        // for whole pages.
        span::operator=({guard - size, size});
    }

    static constexpr std::size_t page = 4096;
    std::size_t mapped_;
    std::uint8_t* pages_;
};

}  // namespace kovra::test
