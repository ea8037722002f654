#include <vaxo/qeltwx.h>

int qelt_unicode_stringToCharASCII(wxString text, char* dest, int size) {
    if (!dest || size < 0) return 0;
    int written = 0;
    for (auto it = text.begin(); it != text.end() && written < size; ++it, ++written) {
        const wxUniChar::value_type code = (*it).GetValue();
        dest[written] = code <= 0xFF ? static_cast<char>(code) : '?';
    }
    dest[written] = '\0';
    return written;
}

void qelt_unicode_charToStringASCII(const char* src, int size, wxString* out) {
    if (!out) return;
    out->clear();
    if (!src) return;
    // By code, not through wxUniChar(char): that one decodes bytes of 0x80 and
    // above in the locale's encoding, asserts on them and yields '?'.
    for (int i = 0; i < size && src[i] != '\0'; ++i)
        *out += static_cast<wchar_t>(static_cast<unsigned char>(src[i]));
}
