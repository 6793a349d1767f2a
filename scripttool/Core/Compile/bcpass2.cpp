// Pass 2: jump targets and block partners, nesting checks, and the image.
#include "bcompile.h"

#include "sbkeywords.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A reference to the shared state, so the patches below change the code that the earlier pass
// wrote.
BcState& pass2State = bc_state;

// A block record together with the code byte at its position. The byte is read once, before
// patching starts, and the patches write operands behind it, so it stays valid for the whole pass.
struct Node {
    BlockNode rec;
    uint8_t code;
};

std::vector<Node> read_nodes() {
    std::vector<Node> nodes(pass2State.node_count);
    for (int i = 0; i < pass2State.node_count; ++i) {
        rec_table_read(pass2State.nodes, i, &nodes[i].rec, sizeof(BlockNode));
        uint32_t p = nodes[i].rec.position;
        // A position at or past the end gives code 0 instead of a read outside the buffer.
        nodes[i].code = p < pass2State.code.length ? pass2State.code.data[p] : 0;
    }
    return nodes;
}

// The first 0x14 or 0x15 reached by stepping over whole codes from pos.
uint32_t end_of_expression(uint32_t pos) {
    while (pos < pass2State.code.length) {
        uint8_t c = pass2State.code.data[pos];
        if (c == CODE_EOC || c == CODE_LINE)
            return pos;
        // An operand byte can have the same value as a code, so the walk goes from code to code
        // and pos must start on a code boundary.
        pos += code_length(pass2State.code.data, pass2State.code.length, pos);
    }
    // Without a terminator the result is the offset one past the last byte.
    return pass2State.code.length;
}

// Searches to the end of the code, not of the statement, so the caller has to check how far away
// the hit is. UINT32_MAX means not found, since 0 is a valid offset.
uint32_t find_code(uint32_t pos, uint8_t code) {
    while (pos < pass2State.code.length) {
        if (pass2State.code.data[pos] == code)
            return pos;
        pos += code_length(pass2State.code.data, pass2State.code.length, pos);
    }
    return UINT32_MAX;
}

bool in(uint8_t code, std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes)
        if (c == code)
            return true;
    return false;
}

// The nearest node after (or before) i on i's level whose code is one of codes.
int find_partner(const std::vector<Node>& nodes, int i, std::initializer_list<uint8_t> codes,
                 bool forward) {
    // Comparing levels is what skips nested blocks: with FOR on levels 1 and 2 and NEXT on levels
    // 2 and 1, the outer FOR passes over the inner NEXT.
    uint8_t level = nodes[i].rec.level;
    if (forward) {
        // Starts behind i because an ELIF is in its own list of partners and would otherwise find
        // itself.
        for (int k = i + 1; k < int(nodes.size()); ++k)
            if (nodes[k].rec.level == level && in(nodes[k].code, codes))
                return k;
    } else {
        for (int k = i - 1; k >= 0; --k)
            if (nodes[k].rec.level == level && in(nodes[k].code, codes))
                return k;
    }
    return -1;
}

// The report on the error stream behind a block-matching error.
void report_stack(const std::vector<Node>& nodes, int failed, std::initializer_list<uint8_t> codes,
                  bool forward) {
    const Node& f = nodes[failed];
    int shown = 0;
    // Lists up to four candidates in the direction of the failed search that sit on another level,
    // which is the usual sign of an unclosed block between them.
    for (int k = forward ? failed + 1 : failed - 1; k >= 0 && k < int(nodes.size()) && shown < 4;
         k += forward ? 1 : -1) {
        if (in(nodes[k].code, codes) && nodes[k].rec.level != f.rec.level) {
            std::fprintf(stderr, "\n%s found on level %d (@%d) instead of %d (@%d+)\n",
                         code_name(nodes[k].code).c_str(), nodes[k].rec.level,
                         nodes[k].rec.position, f.rec.level, f.rec.position);
            ++shown;
        }
    }
    std::fprintf(stderr,
                 "--- Pass 2 - stack ------------------------------------------------------\n");
    std::fprintf(stderr, "%s%4s  %16s %16s %6s %6s %5s %5s %5s\n", "  ", "i", "Command", "Section",
                 "Addr", "Line", "Level", "BlkID", "Count");
    int counts[256] = {};
    std::vector<uint8_t> order;
    for (int k = 0; k < int(nodes.size()); ++k) {
        const Node& n = nodes[k];
        // The count is a running one, so the third FOR in the table shows 3. The first sight of a
        // code also fixes its place in the sum below.
        if (counts[n.code]++ == 0)
            order.push_back(n.code);
        std::fprintf(stderr, "%s%4d: %16s %16s %6d %6d %5d %5d %5d\n", k == failed ? ">>" : "  ", k,
                     code_name(n.code).c_str(), n.rec.section, n.rec.position, n.rec.line,
                     n.rec.level, n.rec.block_id, counts[n.code]);
    }
    std::fprintf(stderr,
                 "--- Sum -----------------------------------------------------------------\n");
    for (uint8_t c : order)
        std::fprintf(stderr, "%16s - %5d\n", code_name(c).c_str(), counts[c]);
    const uint8_t pairs[][2] = {{CODE_WHILE, CODE_WEND},
                                {CODE_REPEAT, CODE_UNTIL},
                                {CODE_IF, CODE_ENDIF},
                                {CODE_FOR, CODE_NEXT}};
    // Compares totals over all levels: 3 WHILE and 2 WEND give "Missing 1 WEND or there is/are 1
    // more WHILE".
    for (const auto& p : pairs) {
        int open = counts[p[0]], close = counts[p[1]];
        std::string opener = code_name(p[0]), closer = code_name(p[1]);
        if (close < open)
            std::fprintf(stderr, "Hint: Missing %d %s or there is/are %d more %s\n", open - close,
                         closer.c_str(), open - close, opener.c_str());
        else if (close > open)
            std::fprintf(stderr, "Hint: There is/are %d more %s or missing %d %s\n", close - open,
                         closer.c_str(), close - open, opener.c_str());
    }
    std::fflush(stderr);
}

// An index outside the table yields an empty name and position 0xFFFF, the same mark as a label
// that was used but not defined. That lets resolve_label test one value for both cases.
bool label_at(uint16_t index, LabelRecord& label) {
    if (index >= pass2State.label_count) {
        std::memset(&label, 0, sizeof label);
        label.position = 0xFFFF;
        return false;
    }
    rec_table_read(pass2State.labels, index, &label, sizeof label);
    return true;
}

// The label's offset, or false after reporting an undefined label.
bool resolve_label(uint32_t field, LabelRecord& label) {
    label_at(bc_read_word(&pass2State.code, field), label);
    if (label.position == 0xFFFF) {
        bc_report_error("Wrong label name: %s", label.name);
        return false;
    }
    return true;
}

// Rewrites the operands of one node in place. A label operand holds a table index before this and
// a code offset after it, so each node may be resolved only once.
void resolve(const std::vector<Node>& nodes, int i) {
    const Node& n = nodes[i];
    uint32_t p = n.rec.position;
    LabelRecord label;
    switch (n.code) {
    case CODE_GOTO: {
        if (!resolve_label(p + 1, label))
            return;
        bc_patch_word(&pass2State.code, p + 1, label.position);
        uint8_t level = pass2State.code.data[p + 3];
        // The byte becomes the stored level minus the label's: 3 against 1 leaves 2. A label on a
        // deeper level gives 0 rather than wrapping round to a large number.
        bc_patch_byte(&pass2State.code, p + 3, level >= label.level ? uint8_t(level - label.level) : 0);
        return;
    }
    case CODE_CALL:
        if (resolve_label(p + 1, label))
            bc_patch_word(&pass2State.code, p + 1, label.position);
        return;
    case CODE_RESTORE:
        // The data block is appended at end_of_main, so a label's place in it is shifted by that
        // much: end_of_main 200 and data position 12 give 212. bc_pass2 must set end_of_main
        // first.
        if (resolve_label(p + 1, label))
            bc_patch_word(&pass2State.code, p + 1, uint16_t(pass2State.end_of_main + label.data_position));
        return;
    case CODE_ON: {
        uint32_t count = p + 6 < pass2State.code.length ? pass2State.code.data[p + 6] : 0;
        // The count at p + 6 is followed by that many two-byte labels and then the expression.
        // With 3 labels the expression starts at p + 13, and the word at p + 1 receives its end.
        bc_patch_word(&pass2State.code, p + 1, uint16_t(end_of_expression(p + 7 + 2 * count)));
        for (uint32_t k = 0; k < count; ++k) {
            if (!resolve_label(p + 7 + 2 * k, label))
                return;
            bc_patch_word(&pass2State.code, p + 7 + 2 * k, label.position);
        }
        return;
    }
    default:
        break;
    }

    // The remaining codes carry the end of their expression at p + 1 and, for block words, the
    // partner's position at p + 3. The expression itself starts at p + 5.
    bc_patch_word(&pass2State.code, p + 1, uint16_t(end_of_expression(p + 5)));
    int partner = -1;
    switch (n.code) {
    case CODE_IF:
    case CODE_ELIF:
        // Each branch links to the next one on its level, so IF, ELIF, ELSE, ENDIF form a chain:
        // IF to ELIF, ELIF to ELSE, ELSE to ENDIF.
        partner = find_partner(nodes, i, {CODE_ENDIF, CODE_ELSE, CODE_ELIF}, true);
        if (partner < 0) {
            bc_report_error("IF: Missing ELIF/ELSE/ENDIF on the same level");
            report_stack(nodes, i, {CODE_ENDIF, CODE_ELSE, CODE_ELIF}, true);
        }
        break;
    case CODE_ELSE:
        partner = find_partner(nodes, i, {CODE_ENDIF}, true);
        if (partner < 0) {
            bc_report_error("(ELSE) IF: Missing ENDIF on the same level");
            report_stack(nodes, i, {CODE_ENDIF}, true);
        }
        break;
    case CODE_ENDIF:
        // Links straight back to the IF. ELIF and ELSE on the same level are passed over because
        // they are not in the list.
        partner = find_partner(nodes, i, {CODE_IF}, false);
        if (partner < 0) {
            bc_report_error("ENDIF: Missing IF on the same level");
            report_stack(nodes, i, {CODE_IF}, false);
        }
        break;
    case CODE_FOR: {
        // TO has no node of its own and is searched for in the code. A hit behind the matching
        // NEXT belongs to a later statement, so it counts as missing.
        uint32_t to = find_code(p + 5, CODE_TO);
        partner = find_partner(nodes, i, {CODE_NEXT}, true);
        if (partner < 0) {
            bc_report_error("FOR: Missing NEXT on the same level");
            report_stack(nodes, i, {CODE_NEXT}, true);
        } else if (to == UINT32_MAX || to > nodes[partner].rec.position) {
            bc_report_error("FOR: Missing TO");
            // Keeps the patch at the end from writing a partner for a faulty FOR.
            partner = -1;
        }
        break;
    }
    case CODE_NEXT:
        partner = find_partner(nodes, i, {CODE_FOR}, false);
        if (partner < 0) {
            bc_report_error("NEXT: Missing FOR on the same level");
            report_stack(nodes, i, {CODE_FOR}, false);
        }
        break;
    case CODE_WHILE:
        partner = find_partner(nodes, i, {CODE_WEND}, true);
        if (partner < 0) {
            bc_report_error("WHILE: Missing WEND on the same level");
            report_stack(nodes, i, {CODE_WEND}, true);
        }
        break;
    case CODE_WEND:
        partner = find_partner(nodes, i, {CODE_WHILE}, false);
        if (partner < 0) {
            bc_report_error("WEND: Missing WHILE on the same level");
            report_stack(nodes, i, {CODE_WHILE}, false);
        }
        break;
    case CODE_REPEAT:
        partner = find_partner(nodes, i, {CODE_UNTIL}, true);
        if (partner < 0) {
            bc_report_error("REPEAT: Missing UNTIL on the same level");
            report_stack(nodes, i, {CODE_UNTIL}, true);
        }
        break;
    case CODE_UNTIL:
        partner = find_partner(nodes, i, {CODE_REPEAT}, false);
        if (partner < 0) {
            bc_report_error("UNTIL: Missing REPEAT on the same level");
            report_stack(nodes, i, {CODE_REPEAT}, false);
        }
        break;
    default:
        return;
    }
    if (partner >= 0)
        bc_patch_word(&pass2State.code, p + 3, nodes[partner].rec.position);
}

} // namespace

void bc_pass2() {
    if (pass2State.error)
        return;
    // The STOP stands between the main code and the data appended below. Adding it can overflow
    // the buffer, hence the second error check.
    bc_add_byte(&pass2State.code, CODE_STOP);
    if (pass2State.error)
        return;
    pass2State.end_of_main = uint16_t(pass2State.code.length);
    std::vector<Node> nodes = read_nodes();
    for (int i = 0; i < int(nodes.size()) && !pass2State.error; ++i) {
        // bc_report_error takes the line from the state, so it must name this node's line and not
        // the last one compiled.
        pass2State.line = nodes[i].rec.line;
        resolve(nodes, i);
    }
    if (!pass2State.error && pass2State.level != 0)
        bc_report_error("%d loop(s) remains open", pass2State.level);
    // Must follow the loop: the searches in resolve step through the code up to its length and
    // would otherwise run on into data bytes.
    if (pass2State.data.length > 0)
        bc_append_buffer(&pass2State.code, &pass2State.data);
}

static_assert(std::endian::native == std::endian::little, "the image header is little-endian");

// The pointer is the same after success and failure, so a caller has to ask bc_get_error which it
// was.
uint8_t* bc_create_image() {
    if (pass2State.error)
        return bc_image; // the last good image stays
    ScriptImageHeader h;
    h.magic = 'J';
    h.reserved = 0;
    h.version = 1;
    h.unit_size = 0x10000;
    h.kind = 3;
    // Appended data already sits in the code buffer and is counted in both lengths: 100 bytes give
    // a code_length of 100 and a total_size of 164.
    h.total_size = 64 + pass2State.code.length;
    h.code_length = pass2State.code.length;
    h.variable_count = uint32_t(pass2State.variable_count);
    h.label_count = 0;
    h.end_of_main = pass2State.end_of_main;
    std::memset(h.filler, 0xFF, sizeof h.filler);
    // Every image is built in the same static buffer, so this counter, not the pointer, shows that
    // the contents were replaced.
    ++bc_image_generation;
    std::memcpy(bc_image, &h, sizeof h);
    if (pass2State.code.length > 0)
        std::memcpy(bc_image + sizeof h, pass2State.code.data, pass2State.code.length);
    return bc_image;
}
