#pragma once
// What a file holds, as vdesq --list tells it: a bank's names with their numbers, a sequence
// file's kind, model and sizes, or why the file is neither.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace collection {

// The most of a file that is read for its listing: enough for the longest sequence file.
std::size_t ListReadLimit();

// Whether a file met in a directory is listed: a bank file's or a sequence file's name (.ESQ,
// .SYX, .MDX, .BNK, .VQA, .VQS, .SEQ, .SSQ), in any case.
bool IsListedFileName(std::string_view name);

// "426 bytes of data as its size message announced" and the like: a sequence dump's data
// against its count (the ESQ-1's all sequences judged by it, the other kinds' count only told).
std::string DataAgainstCount(uint8_t kind, std::size_t data, uint16_t count);

// The listing of one file (its first bytes, at most ListReadLimit), its lines ending in line
// ends; `listed` false when the file is no bank or sequence file that can be read, the one line
// then giving the reason.
std::string ListFile(const std::string& shown, std::span<const uint8_t> bytes, bool& listed);

}  // namespace collection
