; A driver's command dispatcher in the common dialect: the host builds one table
; per command (selection ID, message out, command block, data buffer, status and
; message in) and points DSA at it; the script reaches every entry by its offset.
ARCH 2

ABSOLUTE dsa_select  = 0     // offsets into the host's per-command table
ABSOLUTE dsa_msgout  = 8
ABSOLUTE dsa_cmd     = 16
ABSOLUTE dsa_datain  = 24
ABSOLUTE dsa_dataout = 32
ABSOLUTE dsa_status  = 40
ABSOLUTE dsa_msgin   = 48

ABSOLUTE int_done       = 0x0100   ; vectors the host's interrupt handler knows
ABSOLUTE int_bad_phase  = 0x0101
ABSOLUTE int_reselected = 0x0102
ABSOLUTE int_extended   = 0x0103
ABSOLUTE DISCONNECT = 4             ; the message byte, named as drivers name it
ABSOLUTE MSG_IN = 56                ; an offset whose name spells a phase

PROC dispatcher:

ENTRY select
select:
    SELECT ATN FROM dsa_select, REL(reselect)
    MOVE FROM dsa_msgout, WHEN MSG_OUT
    JUMP REL(command), WHEN CMD
    INT int_bad_phase
command:
    MOVE FROM dsa_cmd, WHEN CMD

ENTRY data_phase
data_phase:
    JUMP REL(data_in), WHEN DATA_IN
    JUMP REL(data_out), WHEN DATA_OUT
    JUMP REL(status), WHEN STATUS
    INT int_bad_phase
data_in:
    MOVE FROM dsa_datain, WHEN DATA_IN
    JUMP REL(status)
data_out:
    MOVE FROM dsa_dataout, WHEN DATA_OUT
    NOP                                  ; keeps the status path on a 16-byte line

status:
    MOVE FROM dsa_status, WHEN STATUS
    MOVE FROM dsa_msgin, WHEN MSG_IN
    JUMP REL(msg_extended), IF 0x01
    JUMP REL(disconnected), IF DISCONNECT
    JUMP REL(done), IF 0x00
    INT int_bad_phase

msg_extended:
    CLEAR ACK
    INT int_extended
disconnected:
    CLEAR ACK
    WAIT DISCONNECT
    JUMP REL(wait_reselect)
done:
    CLEAR ACK
    WAIT DISCONNECT
    INT int_done

ENTRY reselect
reselect:
    WAIT RESELECT REL(select)            // the host set SIGP: a new command
    MOVE FROM MSG_IN, WHEN MSG_IN        ; the offset named MSG_IN, in the phase MSG_IN
    MOVE SFBR & 0x07 TO SRTCHA0
    CLEAR ACK
    JUMP REL(reselected), IF 0x80, AND MASK 0x7F
    INT int_bad_phase
reselected:
    INT int_reselected

wait_reselect:
    NOP
    JUMP REL(reselect)
