#!/usr/bin/env bash
# symbols_check.sh - what the library's symbol tables show of the rules it
# keeps: it has no state outside a decoder, does no I/O and never ends the
# process; the shared library exports the public functions alone.
#
# usage: symbols_check.sh NM HEADER STATIC_LIBRARY [SHARED_LIBRARY]
# NM is the toolchain's nm (GNU or LLVM), HEADER include/vorlanx.h.
#
# libvorlanx.a:
#  - no object in a writable section: .data, .bss, their small and
#    thread-local kinds (.sdata, .sbss, .tdata, .tbss, .tls) and common
#    symbols. Constant tables of pointers lie in .data.rel.ro, which the
#    loader writes once while relocating position-independent code and which
#    is read-only after that: they are allowed.
#  - no reference to a function or object outside the library but the ones
#    allowed below: allocation, the pure memory and string functions of C,
#    and what the compiler itself calls. Every other one (I/O of C or C++,
#    printing, ending the process, system calls, the C++ runtime's
#    exceptions and static initialisation, thread-local storage) fails,
#    naming the object that refers to it.
#  - every public function of HEADER is defined.
# libvorlanx.so (when given): its dynamic symbol table defines the public
# functions of HEADER and nothing else but the version node VORLANX_1.
set -u
nm=$1
header=$2
static=$3
shared=${4:-}

# skip, fail and the count of failures.
. "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
for f in "$static" ${shared:+"$shared"}; do
    [ -f "$f" ] || { echo "FAIL: no library $f"; exit 1; }
done

# The public functions, as the header declares them.
public=$(sed -n 's/^VORLANX_API .*[ *]\(vorlanx_[a-z_]*\)(.*/\1/p' "$header" | LC_ALL=C sort -u)
[ "$(wc -l <<<"$public")" -ge 10 ] || fail "found only [$(echo $public)] declared in $header"

# What may be referred to from outside the library (whole names, mangled).
allowed_references=(
    # Memory: a decoder is allocated once (vorlanx_create), a text by
    # vorlanx_decode_alloc.
    malloc calloc realloc free aligned_alloc
    # Pure functions of C on memory the caller hands over.
    # (clang calls bcmp for a memcmp whose result is only compared with 0.)
    'mem(chr|rchr|cmp|cpy|move|set)' bcmp 'str(len|nlen|cpy|ncpy|cmp|ncmp|chr|rchr|cspn|spn|str)'
    # The same, checked by _FORTIFY_SOURCE.
    '__(mem|str)[a-z]*_chk'
    # The compiler's own: the global offset table, the stack protector, the
    # processor check of the vector reader (__builtin_cpu_supports, whose
    # model libgcc fills at start-up), stack probes of large frames
    # (Windows), arithmetic helpers.
    _GLOBAL_OFFSET_TABLE_ '__stack_chk_(fail|guard|fail_local)' __cpu_indicator_init __cpu_model
    '_{0,3}chkstk(_ms)?' '__(u?div|u?mod|mul)[a-z]*i3' '__(popcount|clz|ctz|bswap|ffs)[a-z]*2'
)
allowed_regex="^($(IFS='|'; echo "${allowed_references[*]}"))\$"

# nm -A in the System V format: "archive:object:name |value|class|type|size|line|section".
table=$("$nm" -A -f sysv "$static" 2>&1) || { echo "$table"; fail "$nm -A -f sysv $static"; exit 1; }
records=$(awk -F'|' 'NF >= 7 {
    split($1, head, ":"); name = substr($1, length(head[1]) + length(head[2]) + 3)
    gsub(/ /, "", name); gsub(/ /, "", $3); gsub(/ /, "", $7)
    print head[2], name, $3, $7 }' <<<"$table")
[ -n "$records" ] || { echo "$table" | head; fail "$nm gave no symbols of $static"; exit 1; }

demangle() {
    if command -v c++filt >/dev/null; then c++filt "$1"; else echo "$1"; fi
}

# Writable data, named with its object and section.
while read -r object name class section; do
    # A COFF object names each of its sections with a symbol (.data, .bss).
    [ "$name" = "$section" ] && continue
    case $section in
    .data.rel.ro | .data.rel.ro.* | .data.rel.ro\$*) continue ;;
    esac
    if [[ $section =~ ^(\.data|\.bss|\.sdata|\.sbss|\.tdata|\.tbss|\.tls|\*COM\*|COMMON)([.$]|$) ||
          $class =~ ^[Cc]$ ]]; then
        fail "$object: $(demangle "$name") is writable data (nm class $class, section $section)"
    fi
done <<<"$records"

# References: what objects refer to (U, w) that no object of the library defines.
defined=$(awk '$3 !~ /^[Uuw]$/ {print $2}' <<<"$records" | LC_ALL=C sort -u)
while read -r object name; do
    [ -n "$name" ] || continue
    grep -qxF -- "$name" <<<"$defined" && continue
    [[ $name =~ $allowed_regex ]] && continue
    fail "$object refers to $(demangle "$name"), which the library may not use"
done < <(awk '$3 ~ /^[Uw]$/ {print $1, $2}' <<<"$records" | LC_ALL=C sort -u)

for function in $public; do
    awk -v f="$function" '$2 == f && $3 == "T" {found = 1} END {exit !found}' <<<"$records" ||
        fail "libvorlanx.a does not define $function"
done

if [ -n "$shared" ]; then
    exported=$("$nm" -D --defined-only "$shared" | awk '{print $NF}' | sed 's/@.*//' | LC_ALL=C sort -u)
    expected=$(printf '%s\n' $public VORLANX_1 | LC_ALL=C sort -u)
    if [ "$exported" != "$expected" ]; then
        fail "$(basename "$shared") must export the public functions alone:"
        diff -u --label "the header and VORLANX_1" --label exported <(echo "$expected") <(echo "$exported")
    fi
fi
[ "$failures" -eq 0 ] || exit 1
objects=$(awk '{print $1}' <<<"$records" | sort -u | wc -l)
echo "PASS: $(basename "$static") ($objects objects): no writable data, no reference outside the" \
     "allowed ones${shared:+; $(basename "$shared") exports the $(wc -l <<<"$public") public functions alone}"
