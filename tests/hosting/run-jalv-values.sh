#!/usr/bin/env bash
# The parameter values Debian's jalv holds for the built LV2 bundle are the plug-in's own: after
# instantiation, after loading its one program and after restoring a saved state. jalv's GTK host
# is used with its generic controls, since only it reads the plug-in's parameter messages (the
# console host prints no parameter values); its dump (-d) shows each value the plug-in tells.
# Arguments: the bundle folder, the plug-in URI.
set -euo pipefail
export LC_ALL=C
bundle="$(cd "$1" && pwd)"
uri="$2"

for tool in jackd jack_lsp jalv.gtk3 stdbuf od; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/jack-session.sh"
start_jack

# The declared defaults of the parameters, "id value" per line, from the bundle's description.
awk '/^plug:/ { id = substr ($1, 6); parameter = 0; next }
     /a lv2:Parameter/ { parameter = 1; next }
     parameter && $1 == "lv2:default" { print id, $2 }' "$bundle/dsp.ttl" | sort >"$work/defaults"
[ "$(wc -l <"$work/defaults")" -eq 26 ] || fail "expected 26 parameters in dsp.ttl, found $(wc -l <"$work/defaults")"

# The last value the plug-in told for each parameter in a dump, "id value" per line.
told() {
    awk '/patch:property </ { id = $2; sub (/^<.*:/, "", id); sub (/>$/, "", id); next }
         /patch:value "/ && id != "" { value = $2; gsub (/"|\^\^xsd:float/, "", value); last[id] = value; id = "" }
         END { for (id in last) print id, last[id] }' "$1" | sort
}

# Runs jalv's GTK host (a state folder to load, or none) until the plug-in has told `count`
# parameters, at most about 60 s; leaves the values told in $work/<name>.values.
run_jalv() {
    local name="$1" count="$2" state="$3"
    local options=(-g -d -n "torvo-$name")
    [ -n "$state" ] && options+=(-l "$state")
    stdbuf -oL jalv.gtk3 "${options[@]}" "$uri" >"$work/$name.log" 2>&1 &
    host=$!
    for _ in $(seq 1 600); do
        kill -0 "$host" 2>/dev/null || break
        [ "$(told "$work/$name.log" | wc -l)" -ge "$count" ] && break
        sleep 0.1
    done
    kill "$host" 2>/dev/null || true
    wait "$host" 2>/dev/null || true
    host=""
    told "$work/$name.log" >"$work/$name.values"
}

# A state folder for jalv -l: one state property of the plug-in with its value (Turtle).
write_state() {
    mkdir -p "$1"
    cat >"$1/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .
@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .

<>
	a pset:Preset ;
	lv2:appliesTo <$uri> ;
	state:state [
		<$uri:$2> $3
	] .
EOF
}

# Compares two "id value" lists; every id of the first must be in the second with its value.
same_values() {
    awk 'NR == FNR { want[$1] = $2; next }
         { got[$1] = $2 }
         END {
             bad = 0
             for (id in want) {
                 if (! (id in got)) { print "missing " id; bad = 1 }
                 else if (want[id] - got[id] > 1e-5 || got[id] - want[id] > 1e-5) { print id ": " got[id] " instead of " want[id]; bad = 1 }
             }
             exit bad
         }' "$1" "$2"
}

# Loading the one program tells every value: the plug-in's own after instantiation.
write_state "$work/program" Program '"0"^^xsd:int'
run_jalv program 26 "$work/program"
[ "$(wc -l <"$work/program.values")" -eq 26 ] || fail "the program told $(wc -l <"$work/program.values") of 26 values"

# Instantiated alone, jalv holds the declared defaults and what the plug-in tells: its own values.
away="$(same_values "$work/program.values" "$work/defaults" | grep -c 'instead of' || true)"
[ "$away" -gt 0 ] || fail "the first preset should move values away from their defaults"
run_jalv instantiated "$away" ""
join -a 1 "$work/defaults" "$work/instantiated.values" | awk '{ print $1, (NF == 3 ? $3 : $2) }' >"$work/held"
same_values "$work/program.values" "$work/held" >"$work/compare.log" \
    || fail "after instantiation jalv holds other values than the plug-in: $(cat "$work/compare.log")"

# A saved state (the processor's XML in JUCE's binary form and base-64 text) tells its values.
ids=(input fx drive bass middle trebble depth presence master cabSim_type output effects_od_drive effects_od_tone
     effects_od_level effects_od_on effects_ng_on leftRightInputSwitch effects_ng_threshold effects_dly_on
     effects_dly_time effects_dly_fb effects_dly_mix effects_reverb_on effects_reverb_time effects_reverb_tone
     effects_reverb_mix)
: >"$work/expected"
xml='<?xml version="1.0" encoding="UTF-8"?><TorvoV100 AmpNr="0" presetNr="0">'
for i in "${!ids[@]}"; do
    id="${ids[$i]}"
    case "$id" in
        fx|effects_*_on|leftRightInputSwitch) value=$(( (i + 1) % 2 )) ;;
        cabSim_type) value=1.5 ;;
        *) value="0.$(( 11 + i * 3 ))" ;;
    esac
    xml+="<PARAM id=\"$id\" value=\"$value\"/>"
    echo "$id $value" >>"$work/expected"
done
xml+='</TorvoV100>'
length=${#xml}
{
    printf 'VC2!'
    printf "\\$(printf '%03o' $(( length & 255 )))\\$(printf '%03o' $(( (length >> 8) & 255 )))\\000\\000"
    printf '%s' "$xml"
    printf '\000'
} >"$work/state.bin"
# JUCE's base-64 text: the byte count, a point, then six bits at a time from the lowest bit up.
encoded="$(od -An -v -tu1 "$work/state.bin" | awk -v size="$(wc -c <"$work/state.bin")" '
    BEGIN { table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"; out = size "."
            for (k = 0; k <= 16; ++k) power[k] = 2 ^ k
            bits = 0; count = 0 }
    { for (i = 1; i <= NF; ++i) {
          bits += $i * power[count]; count += 8
          while (count >= 6) { out = out substr (table, bits % 64 + 1, 1); bits = int (bits / 64); count -= 6 }
      } }
    END { if (count > 0) out = out substr (table, bits % 64 + 1, 1); print out }')"
write_state "$work/restore" StateString "\"$encoded\""
run_jalv restored 26 "$work/restore"
same_values "$work/expected" "$work/restored.values" >"$work/compare.log" \
    || fail "after a restore jalv holds other values than the state's: $(cat "$work/compare.log")"

stop_jack
echo "jalv holds the plug-in's values after instantiation, its program and a restore"
