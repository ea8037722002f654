/*
 * Reads an ELF file's own tables, without loading the library, to tell whether the expected names
 * are defined there as functions. export_symbol_problems goes from the file header to the section
 * headers, from there to the dynamic symbol table, and through that table's link to its strings.
 * The whole file is held in memory and structures are copied out through read_at, which refuses to
 * go past the end. A file that cannot be followed that far yields one problem; otherwise problems
 * are gathered per name.
 */
#include "validator/export_symbols.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>

namespace {

const char* const kExportNames[] = {
    "vaxo_get_ui_parameters", "vaxo_set_config_info",  "vaxo_create_instance",      "vaxo_delete_instance",
    "vaxo_select",            "vaxo_reset_gui",        "vaxo_get_save_data",        "vaxo_set_loaded_data",
    "vaxo_set_refresh_callback", "vaxo_get_bin_value", "vaxo_release_bin_data",     "vaxo_continuous_stream",
};

const char* type_name(unsigned type) {
    switch (type) {
        case STT_NOTYPE: return "a symbol without a type (STT_NOTYPE)";
        case STT_OBJECT: return "a data object (STT_OBJECT)";
        case STT_SECTION: return "a section (STT_SECTION)";
        case STT_FILE: return "a file name (STT_FILE)";
        case STT_COMMON: return "a common block (STT_COMMON)";
        case STT_TLS: return "thread-local data (STT_TLS)";
        default: return "no function";
    }
}

// Subtracting instead of adding keeps a huge offset from wrapping round. In a file of 110 bytes, a
// 64-byte structure at offset 100 is refused, as only 10 bytes remain. The copy also spares the
// caller any concern about alignment.
template <typename T>
bool read_at(const std::string& file, uint64_t offset, T& into) {
    if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
    std::memcpy(&into, file.data() + offset, sizeof(T));
    return true;
}

}  // namespace

std::vector<std::string> export_symbol_problems(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    // A file that cannot be opened reads as empty and fails here at the first read. The entry size
    // must match because the headers are stepped through by sizeof(Elf64_Shdr).
    if (!read_at(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return {"'" + path + "' is no 64-bit ELF file with section headers"};
    Elf64_Shdr symbols{}, strings{};
    bool found = false;
    for (unsigned i = 0; i < header.e_shnum && !found; ++i) {
        if (!read_at(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), symbols)) break;
        found = symbols.sh_type == SHT_DYNSYM;
    }
    // The sh_link of a symbol table is the section index of the strings its names point into.
    if (!found || symbols.sh_entsize != sizeof(Elf64_Sym) ||
        !read_at(file, header.e_shoff + uint64_t{symbols.sh_link} * sizeof(Elf64_Shdr), strings))
        return {"'" + path + "' has no dynamic symbol table to read"};

    std::vector<std::string> problems;
    for (const char* name : kExportNames) {
        const Elf64_Sym* defined = nullptr;
        Elf64_Sym symbol;
        // The loop stops at the first match, so symbol still holds the entry that defined points
        // to.
        for (uint64_t at = 0; at + sizeof symbol <= symbols.sh_size && !defined; at += sizeof symbol) {
            if (!read_at(file, symbols.sh_offset + at, symbol) || symbol.st_shndx == SHN_UNDEF) continue;
            const uint64_t name_at = strings.sh_offset + symbol.st_name;
            const size_t length = std::strlen(name);
            if (symbol.st_name >= strings.sh_size || name_at + length + 1 > file.size()) continue;
            // The terminating zero is compared too, so "vaxo_select" does not match a longer name
            // that starts with it.
            if (file.compare(name_at, length + 1, name, length + 1) == 0) defined = &symbol;
        }
        if (!defined) {
            problems.push_back(std::string(name) + " is not defined in the dynamic symbol table");
            continue;
        }
        const unsigned type = ELF64_ST_TYPE(defined->st_info);
        if (type != STT_FUNC && type != STT_GNU_IFUNC)
            problems.push_back(std::string(name) + " is " + type_name(type) + ", not a function");
    }
    return problems;
}
