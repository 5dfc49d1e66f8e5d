/*
 * Writes numbered PDF objects to a sink and remembers the byte offset at which each one starts.
 * Text passes through put, which counts it and gathers it in a buffer; begin_object notes the
 * offset and finish turns the notes into the cross-reference table. Objects may come in any order,
 * but each number once, without gaps, and finish last.
 */
#include "pdfout/writer.hpp"

#include "base/error.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace folvyn::pdfout {

namespace {

constexpr std::size_t flush_threshold = 1 << 20;

} // namespace

PdfWriter::PdfWriter(ByteSink sink)
    : m_sink(std::move(sink))
{
    put("%PDF-1.7\n%\x80\x80\x80\x80\n\n");
}

void PdfWriter::put(std::string_view bytes)
{
    // Buffered bytes count too, so m_offset is the position in the document, not in the sink.
    m_offset += bytes.size();
    if (bytes.size() >= flush_threshold) {
        // What is buffered comes earlier in the document, so it must leave before the large piece
        // does.
        flush();
        m_sink(bytes);
        return;
    }
    m_buffer.append(bytes);
    if (m_buffer.size() >= flush_threshold)
        flush();
}

void PdfWriter::flush()
{
    if (m_buffer.empty())
        return;
    m_sink(m_buffer);
    m_buffer.clear();
}

void PdfWriter::begin_object(std::uint32_t number)
{
    if (number == 0 || number > 2'147'483'646u)
        throw Error("PDF object number out of range: " + std::to_string(number));
    if (m_offsets.size() <= number)
        m_offsets.resize(std::size_t(number) + 1, 0);
    // 0 can mean "not written" because the header puts the first object at offset 16.
    if (m_offsets[number] != 0)
        throw Error("PDF object written twice: " + std::to_string(number));
    m_offsets[number] = m_offset;
    put(std::to_string(number));
    put(" 0 obj\n");
}

void PdfWriter::write_object(std::uint32_t number, std::string_view dict)
{
    begin_object(number);
    put("<<");
    put(dict);
    put(">>\nendobj\n");
}

void PdfWriter::write_stream(std::uint32_t number, std::string_view extra_dict, std::string_view data)
{
    begin_object(number);
    put("<</Length ");
    put(std::to_string(data.size()));
    if (!extra_dict.empty()) {
        put(" ");
        put(extra_dict);
    }
    put(">>\nstream\n");
    put(data);
    // The newline before endstream is not part of Length.
    put("\nendstream\nendobj\n");
}

void PdfWriter::write_stream(std::uint32_t number, std::string_view extra_dict, std::span<const std::uint8_t> data)
{
    write_stream(number, extra_dict, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

void PdfWriter::finish()
{
    // Taken before the table is written, since startxref must give the table's own position.
    const std::uint64_t xref = m_offset;
    const std::size_t size = std::max<std::size_t>(m_offsets.size(), 1);
    std::string table = "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    char line[32];
    for (std::size_t n = 1; n < size; ++n) {
        if (m_offsets[n] == 0)
            throw Error("PDF object " + std::to_string(n) + " was never written");
        // Each entry must be exactly 20 bytes, hence the space before the newline: offset 16 gives
        // "0000000016 00000 n ".
        std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(m_offsets[n]));
        table += line;
    }
    table +=
        "trailer\n<</Size " + std::to_string(size) + " /Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    put(table);
    flush();
}

std::string pdf_real(double value)
{
    const float f = static_cast<float>(value);
    if (!std::isfinite(f))
        return "0";
    char text[64];
    // PDF numbers have no exponent form, so fixed notation is required.
    auto [end, error] = std::to_chars(text, text + sizeof text, f, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    std::string out(text, end);
    if (out == "-0")
        out = "0";
    return out;
}

std::string pdf_ref(std::uint32_t number) { return std::to_string(number) + " 0 R"; }

} // namespace folvyn::pdfout
