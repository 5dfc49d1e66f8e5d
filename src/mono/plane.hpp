#pragma once

// A flat array of one value per pixel, mapped directly from the system and,
// where the kernel offers it, backed by 2 MiB pages: a letter page at print
// resolution needs some 100 MB of such arrays, and faulting them in 4 KiB
// at a time costs more than the passes over them (on a virtual machine
// several times more than the whole trace of a small picture). A huge page
// is only used for a whole aligned 2 MiB of a mapping, so an array of a
// megabyte or more is mapped in whole huge pages on a huge-page boundary.

#include <cstddef>
#include <cstdint>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

namespace folvyn::mono {

template <class T>
class Plane {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Plane() = default;
    explicit Plane(std::size_t count)
        : m_count(count)
    {
        if (count == 0)
            return;
        m_bytes = count * sizeof(T);
        const bool whole_huge_pages = m_bytes >= whole_huge_pages_from;
        if (whole_huge_pages)
            m_bytes = (m_bytes + huge_page - 1) / huge_page * huge_page;
        // Room to move the start to a huge-page boundary.
        const std::size_t mapped = whole_huge_pages ? m_bytes + huge_page : m_bytes;
        void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        auto* start = static_cast<std::byte*>(p);
        if (whole_huge_pages) {
            const std::size_t head = (huge_page - reinterpret_cast<std::uintptr_t>(p) % huge_page) % huge_page;
            if (head > 0)
                munmap(start, head);
            munmap(start + head + m_bytes, huge_page - head);
            start += head;
        }
        madvise(start, m_bytes, MADV_HUGEPAGE);
        m_data = reinterpret_cast<T*>(start);
    }
    ~Plane()
    {
        if (m_data)
            munmap(m_data, m_bytes);
    }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;
    Plane(Plane&& other) noexcept { swap(other); }
    Plane& operator=(Plane&& other) noexcept
    {
        Plane gone(std::move(other));
        swap(gone);
        return *this;
    }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_count; }
    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }

private:
    void swap(Plane& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_bytes, other.m_bytes);
    }

    static constexpr std::size_t huge_page = std::size_t(2) << 20;
    static constexpr std::size_t whole_huge_pages_from = std::size_t(1) << 20;

    T* m_data = nullptr;
    std::size_t m_count = 0;
    std::size_t m_bytes = 0; // mapped from m_data
};

} // namespace folvyn::mono
