#!/usr/bin/env bats
# A night of morvik-run: what is published afterwards, the status, the words, and what is remembered.

# shellcheck source-path=SCRIPTDIR source=../support/run.bash
source "$BATS_TEST_DIRNAME/../support/run.bash"

@test "a good night: published, then nothing has changed, then a new list" {
    startMachine
    startGood
    publishedNumbersAre A1 A2 A3 A4
    runFiles
    ended 0 "4 entries of $files/1234wpk.txt are published, nothing has changed"
    fans B 3 >"$files/1234wpk.txt"
    runFiles
    ended 0 '3 added, 4 removed'
    publishedNumbersAre B1 B2 B3
    fileIs "$err" ''
    filesAre
    equal 2 "$(wc -l <"$state/history.jsonl")" 'the changes'
    equal '["A1","A2","A3","A4"]' "$(tail -n 1 "$state/history.jsonl" | jq -c '[.removed[].fruNumber]')" removed
    equal '[0,"good"]' "$(lastRun '[.last.status, .last.result]')" 'the last run'
    cmp "$files/1234wpk.txt" "$state/fru.good.txt"
}

@test "each place that data files come from" {
    startMachine
    startFtp
    fans F 4 | putOnParts 1234wpk.txt
    runNight MORVIK_SERVER=127.0.0.1
    ended 0 'published 4 entries of ftp://127.0.0.1//pc/dolmex/bp_server/1234wpk.txt: 4 added'
    fans G 4 | putOnParts 1234wpk.txt
    runNight MORVIK_SERVER='127.0.0.1 21' MORVIK_DIRECTORY=pc/dolmex/bp_server
    ended 0 'ftp://127.0.0.1:21/pc/dolmex/bp_server/1234wpk.txt'
    publishedNumbersAre G1 G2 G3 G4
    fans H 4 >mine
    runNight MORVIK_FILE="$PWD/mine" MORVIK_SERVER=ftp.example.com
    publishedNumbersAre H1 H2 H3 H4
    fans J 4 >"$files/1234wpk.txt"
    runNight MORVIK_URL="file://$files" MORVIK_SERVER=ftp.example.com
    publishedNumbersAre J1 J2 J3 J4
    startServer http ready "$python" "$support/parts_http.py" --root "$files"
    fans K 4 >"$files/1234wpk.txt"
    runNight MORVIK_FILE=/nonexistent --url http://me:secret@127.0.0.1:8080
    ended 0 'http://me@127.0.0.1:8080/1234wpk.txt'
    publishedNumbersAre K1 K2 K3 K4
    run ! grep -r secret "$state" "$out" "$err"
}

# --- bad files: refused before anything is deleted ---

@test "a damaged data file is refused, and the published entries stay" {
    startMachine
    startGood
    refused() { # WORDS  (the file comes from standard input)
        cat >"$files/1234wpk.txt"
        runFiles
        ended 4 "1234wpk.txt is refused: $1" '4 entries stay published'
        goodStays
    }
    refused 'it is HTML or XML' <<<'<!DOCTYPE html><html>Sign in</html>'
    refused 'no entry of it would be published on this machine; line 2: clock differs: 1 asked, 2400 here' \
        <<<$'# Processors\n"A1","PROCESSOR","SPEED=1","Other machine"'
    fans A 1 | refused 'it has 1 entry for this machine, but 4 are expected'
    { fans A 4; yes '# padding' | head -c 1048576; } >"$files/1234wpk.txt"
    runFiles
    ended 4 'has more than 1 MiB'
    goodStays
    equal 4 "$(lastRun .last.entries.published)" 'the entries that stay'
    cmp <(fans A 4) "$state/fru.good.txt"
}

@test "far fewer entries: the share is a setting, and --force accepts them" {
    startMachine
    startGood
    fans A 1 >"$files/1234wpk.txt"
    runNight MORVIK_FILES="$files" MORVIK_MIN_SHARE=0.26
    ended 4 'are expected'
    runNight MORVIK_FILES="$files" MORVIK_MIN_SHARE=0.25
    ended 0 'published 1 entry of'
    fans A 4 >"$files/1234wpk.txt"
    runFiles
    fans A 1 >"$files/1234wpk.txt"
    runFiles --force
    ended 0 '0 added, 3 removed'
    # The measure is the last good run, even if the CIM server has lost its entries.
    fans A 4 >"$files/1234wpk.txt"
    runFiles
    stopServers
    startMachine
    fans A 1 >"$files/1234wpk.txt"
    runFiles
    ended 4 'are expected'
}

@test "entries of a morvik without morvik-run are expected again, too" {
    startMachine
    fans A 4 >fru.txt
    runMorvik -s 127.0.0.1 -d dir
    rm fru.txt
    fans A 1 >"$files/1234wpk.txt"
    runFiles
    ended 4 '4 are expected'
    goodStays
}

# --- bad servers: the entries stay, and the server's own words are shown ---

@test "no file for this machine type: status 2, or 0 if that is good" {
    startMachine
    startGood
    rm "$files/1234wpk.txt"
    runFiles
    ended 2 'no data file for machine type 1234' '1234wpk.txt does not exist' '4 entries stay published'
    runNight MORVIK_FILES="$files" MORVIK_MISSING=ok
    ended 0 'no data file for machine type 1234'
    startFtp
    runNight MORVIK_SERVER=127.0.0.1
    ended 2 'the server answered: 550 '
    startServer http ready "$python" "$support/parts_http.py" --root "$files"
    runNight MORVIK_URL=http://127.0.0.1:8080
    ended 2 'the server answered: HTTP/1.0 404 Not Found'
    goodStays
}

@test "a parts server that is down, refuses or fails: status 3" {
    startMachine
    startGood
    runNight MORVIK_SERVER=127.0.0.1
    ended 3 'cannot fetch ftp://127.0.0.1//pc/dolmex/bp_server/1234wpk.txt: Failed to connect' '(3 tries)' \
        '4 entries stay published'
    runNight MORVIK_SERVER=parts.invalid
    ended 3 'resolve host: parts.invalid (3 tries)'
    runFiles --files "$files/missing"
    ended 3 'No such file or directory'
    runNight MORVIK_FILE="$files/missing"
    ended 3 'No such file or directory'
    mkfifo "$files/pipe"
    runNight MORVIK_FILE="$files/pipe"
    ended 3 'not a file'
    startFtp --refuse-login
    runNight MORVIK_SERVER=127.0.0.1
    ended 3 'the server answered: 530 '
    goodStays
}

@test "an FTP server without the directory, or one that breaks off: status 3" {
    startMachine
    startGood
    startFtp --break-off 60
    fans B 9 | putOnParts 1234wpk.txt
    runNight MORVIK_SERVER=127.0.0.1 MORVIK_DIRECTORY=/wrong
    ended 3 'the server answered: 550 '
    runNight MORVIK_SERVER=127.0.0.1
    ended 3 '(3 tries)'
    goodStays
}

# vsftpd as the only user of the room, which it cannot leave for another, nor for another root directory: the
# directories are those of the room.
startVsftpd() { # [SETTING...]
    command -v vsftpd >/dev/null || PATH=$PATH:/usr/sbin
    command -v vsftpd >/dev/null || skip 'vsftpd is not installed'
    printf '%s\n' listen=YES background=NO listen_address=127.0.0.1 anonymous_enable=YES local_enable=NO \
        run_as_launching_user=YES ftp_username=root nopriv_user=root seccomp_sandbox=NO \
        "anon_root=$BATS_TEST_TMPDIR" "$@" >"$BATS_TEST_TMPDIR/vsftpd.conf"
    # shellcheck disable=SC2016 # expanded by the shell inside
    startServer vsftpd ready bash -c '
        vsftpd "$1" & trap "kill $!; exit 0" TERM
        until (exec 3<>/dev/tcp/127.0.0.1/21) 2>/dev/null; do kill -0 $! || exit 1; sleep 0.01; done
        echo ready; while :; do wait; done' vsftpd "$BATS_TEST_TMPDIR/vsftpd.conf"
}

@test "vsftpd: a file, no file, no directory, and no anonymous users" {
    startVsftpd
    startMachine
    startGood
    runFtp() { runNight --ftp-server 127.0.0.1 "$@"; }
    fans B 4 >"$files/1234wpk.txt"
    runFtp --ftp-directory "$files"
    ended 0 "published 4 entries of ftp://127.0.0.1/$files/1234wpk.txt: 4 added, 4 removed"
    mkdir empty
    runFtp --ftp-directory "$PWD/empty"
    ended 2 'no data file for machine type 1234' 'the server answered: 550 ' '4 entries stay published'
    runFtp --ftp-directory "$files/missing"
    ended 3 'the server answered: 550 Failed to change directory.'
    stopServers
    startMachine
    startVsftpd anonymous_enable=NO local_enable=YES
    runFtp --ftp-directory "$files"
    ended 3 'the server answered: 530 '
}

startHttp() { # [OPTION...] as parts_http.py takes them
    fault=$BATS_TEST_TMPDIR/fault requests=$BATS_TEST_TMPDIR/requests
    : >"$requests"
    startServer http ready "$python" "$support/parts_http.py" --root "$files" --log "$requests" \
        --fault "$fault" "$@"
}

@test "an HTTP server that fails: temporary failures are tried three times, others once" {
    startMachine
    startGood
    startHttp
    fans B 4 >"$files/1234wpk.txt"
    tried() { # FAULT STATUS TIMES WORDS
        printf '%s\n' "$1" >"$fault"
        : >"$requests"
        runNight MORVIK_URL=http://127.0.0.1:8080
        ended "$2" "$4"
        equal "$3" "$(wc -l <"$requests")" "the requests for: $1"
        goodStays
    }
    tried 'status 503' 3 3 'HTTP/1.0 503 Service Unavailable (3 tries)'
    tried 'endless' 4 1 'has more than 1 MiB'
    tried 'redirect http://127.0.0.1:8080' 3 6 'Maximum (5) redirects'
    tried 'redirect file://'"$files" 3 1 'it redirects to another protocol than http and https'
    printf 'status 503 2\n' >"$fault"
    runNight MORVIK_URL=http://127.0.0.1:8080
    ended 0 'published 4 entries'
    publishedNumbersAre B1 B2 B3 B4
}

@test "HTTP: a version that is known is not sent again" {
    startMachine
    startHttp
    fans B 4 >"$files/1234wpk.txt"
    runNight MORVIK_URL=http://127.0.0.1:8080
    runNight MORVIK_URL=http://127.0.0.1:8080
    ended 0 'nothing has changed'
    # Somebody else has deleted an entry.
    createAs KVA B9 KVAHalvoranFru9
    runNight MORVIK_URL=http://127.0.0.1:8080
    ended 0 '0 added, 1 removed'
    # The remembered file is damaged.
    echo >>"$state/fru.good.txt"
    runNight MORVIK_URL=http://127.0.0.1:8080
    ended 0 'nothing has changed'
    equal '200 /1234wpk.txt
304 /1234wpk.txt conditional
304 /1234wpk.txt conditional
200 /1234wpk.txt' "$(cat "$requests")" 'the requests'
}

# --- what is reported ---

@test "--check: says what would be changed, and changes and remembers nothing" {
    startMachine
    fans A 1 >"$files/1234wpk.txt"
    runFiles --check
    ended 0 'would publish 1 entry'
    [[ ! -e $state ]]
    startGood
    cp "$state/status.json" before
    fans B 3 >"$files/1234wpk.txt"
    runFiles --check
    said "would publish 3 entries of $files/1234wpk.txt: 3 to add, 4 to remove\n"
    goodStays
    cmp before "$state/status.json"
    : >"$files/1234wpk.txt"
    runFiles --check
    ended 4 'it is empty'
    # An entry that a rehearsal has left is published by nobody, and a later run deletes it.
    createAs KVA X1 'morvik-run rehearsal'
    runFiles --check
    publishedNumbersAre A1 A2 A3 A4 X1
    runFiles
    goodStays
}

@test "--json: everything about the run, in one line of ASCII" {
    startMachine
    printf '"A1","FAN","","Fan caf\xc3\xa9"\n' >"$files/1234wpk.txt"
    runFiles --json
    ended 0
    equal 1 "$(wc -l <"$out")" lines
    run ! grep -P '[^\x20-\x7e]' "$out"
    equal "[1,0,\"good\",\"1234\",\"$files/1234wpk.txt\",false,0,1,1]" \
        "$(jq -c '[.format, .status, .result, .machineType, .source, .restored, .entries[]]' "$out")" 'the run'
    equal '[{"category":"FAN","fruNumber":"A1","description":"Fan café","identifyingNumber":"KVAHalvoranFru1"}]' \
        "$(jq -c .added "$out")" 'the added entries'
    rm "$files/1234wpk.txt"
    runFiles --json
    ended 2
    equal '[2,"no-file",null]' "$(jq -c '[.status, .result, .entries.predicted]' "$out")" 'the failed run'
    [[ $(cat "$err") == 'morvik-run: no data file'* ]]
}

@test "--quiet: nothing but failures" {
    startMachine
    fans A 1 >"$files/1234wpk.txt"
    runFiles --quiet
    said "$nothing"
    fileIs "$err" ''
    : >"$files/1234wpk.txt"
    runFiles --quiet
    ended 4 'it is empty'
}

@test "wrong settings: status 1, and which one, as it was given" {
    wrong() { # WORDS [SETTING...]
        runNight "${@:2}"
        ended 1 "$1"
    }
    wrong 'no parts server is set: set MORVIK_URL, MORVIK_FILES, MORVIK_FILE or MORVIK_SERVER'
    wrong "MORVIK_MIN_SHARE: '2' is not a number from 0 to 1" MORVIK_FILES=. MORVIK_MIN_SHARE=2
    wrong "--min-share: 'x' is not a number from 0 to 1" MORVIK_FILES=. MORVIK_MIN_SHARE=0.1 --min-share x
    wrong 'unknown option: --server' --server 127.0.0.1:5988
    wrong "cannot run morvik: $PWD/missing: No such file or directory" MORVIK_FILES=. --morvik missing
    [[ ! -e $state ]]
    TMPDIR=/missing wrong "--min-share: 'x' is not a number from 0 to 1" --min-share x
    startMachine
    wrong '--url is not a URL' --url //
}

@test "wrong settings are remembered in the status and in the metrics" {
    startMachine
    startGood
    runFiles --metrics morvik.prom
    MORVIK_MIN_SHARE=half runFiles --metrics morvik.prom --json
    ended 1 '"status":1,"result":"bad-use"' "MORVIK_MIN_SHARE: 'half' is not a number"
    equal "1 MORVIK_MIN_SHARE: 'half' is not a number from 0 to 1 true" \
        "$(jq -r '"\(.last.status) \(.last.message) \(.good != null)"' "$state/status.json")" 'the status'
    grep -qx 'morvik_run_status 1' morvik.prom
    goodStays
    # Not where nobody would look, and the setting is what must be mended first.
    runNight --files "$files" --missing x --state /proc/none --metrics there.txt
    ended 1 "--metrics: 'there.txt' does not end with .prom"
    [[ ! -e there.txt ]]
}

@test "metrics: of a good and of a failed run" {
    startMachine
    fans A 2 >"$files/1234wpk.txt"
    runFiles --metrics morvik.prom
    equal 644 "$(stat -c %a morvik.prom)" 'the permissions'
    local good
    good=$(sed -n 's/^morvik_last_success_timestamp_seconds //p' morvik.prom)
    ((good > 0))
    grep -qx 'morvik_run_status 0' morvik.prom
    grep -qx 'morvik_machine_info{type="1234",model="Server 123 -\[1234ABX\]-",serial=""} 1' morvik.prom
    : >"$files/1234wpk.txt"
    sleep 1
    runFiles --metrics morvik.prom
    grep -qx 'morvik_run_status 4' morvik.prom
    grep -qx "morvik_last_success_timestamp_seconds $good" morvik.prom
    runFiles --metrics missing/morvik.prom
    ended 4 'cannot write'
    filesAre morvik.prom
}

@test "morvik-show --history: what each run has changed" {
    startMachine
    runInstead "$MORVIK_BIN_DIR/morvik-show" --history --state "$state"
    ended 2 "morvik-show: there is no history: cannot read $state/history.jsonl"
    mkdir "$state"
    runInstead "$MORVIK_BIN_DIR/morvik-show" --history --state "$state"
    ended 1
    fans A 1 >"$files/1234wpk.txt"
    runFiles
    fans B 1 >"$files/1234wpk.txt"
    runFiles
    runInstead "$MORVIK_BIN_DIR/morvik-show" --history --state "$state"
    ended 0
    equal "TIME  $files/1234wpk.txt
  + FAN        A1          Fan 1
TIME  $files/1234wpk.txt
  - FAN        A1          Fan 1
  + FAN        B1          Fan 1" "$(sed 's/^20[-0-9T:]*Z/TIME/' "$out")" 'the history'
    runInstead "$MORVIK_BIN_DIR/morvik-show" --history --state "$state" --json
    equal '[["A1"],["B1"]]' "$(jq -c '[.changes[] | [.added[].fruNumber]]' "$out")" 'the history as JSON'
}

@test "morvik-show: a note if the last good run is older than two days" {
    startMachine
    fans A 1 >"$files/1234wpk.txt"
    runFiles
    runInstead "$MORVIK_BIN_DIR/morvik-show" --state "$state"
    ended 0
    fileIs "$err" ''
    local old
    old=$(date -u -d '-49 hours' +%Y-%m-%dT%H:%M:%SZ)
    sed -i "s/\"good\":{\"finished\":\"[^\"]*\"/\"good\":{\"finished\":\"$old\"/" "$state/status.json"
    rm "$files/1234wpk.txt"
    runFiles
    runInstead "$MORVIK_BIN_DIR/morvik-show" --state "$state"
    ended 0 "morvik-show: the last good run of morvik-run was at $old; the last one: no data file for machine type 1234"
    # Another server is not that of these runs.
    runInstead "$MORVIK_BIN_DIR/morvik-show" --server 127.0.0.1
    ended 0
    fileIs "$err" ''
}
