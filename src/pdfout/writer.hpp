#pragma once

// A small PDF object writer: numbered indirect objects (generation 0),
// dictionaries given as their inner text, streams with their lengths, the
// cross-reference table and the trailer. It compresses nothing. Bytes go to
// a sink in chunks as objects are written, so a document never has to be
// held in memory whole; the same calls always give the same bytes.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace folvyn::pdfout {

// Receives the document's bytes in order. Throws to abandon the document.
using ByteSink = std::function<void(std::string_view bytes)>;

class PdfWriter {
public:
    // Writes the header at once.
    explicit PdfWriter(ByteSink sink);

    // "<number> 0 obj <<dict>> endobj". dict is the text between << and >>.
    void write_object(std::uint32_t number, std::string_view dict);
    // A stream object: "Length" first, then the entries of extra_dict.
    void write_stream(std::uint32_t number, std::string_view extra_dict, std::span<const std::uint8_t> data);
    void write_stream(std::uint32_t number, std::string_view extra_dict, std::string_view data);

    // The cross-reference table for numbers 1..highest written and the
    // trailer with "Size" and "Root" 1; flushes everything to the sink.
    void finish();

    std::uint64_t bytes_written() const { return m_offset; }

private:
    void put(std::string_view bytes);
    void flush();
    void begin_object(std::uint32_t number);

    ByteSink m_sink;
    std::string m_buffer;
    std::uint64_t m_offset = 0;
    std::vector<std::uint64_t> m_offsets; // by object number; 0 = not written
};

// A 32-bit real as PDF writes it: whole values without a decimal point,
// others in the shortest decimal form that reads back as the same float.
std::string pdf_real(double value);

// An indirect reference "n 0 R".
std::string pdf_ref(std::uint32_t number);

} // namespace folvyn::pdfout
