-- read.lua: the driver's side of READ.SS, a READ that disconnects.
--
-- At a disconnect the driver has nothing else queued: it leaves the chip halted with
-- reselection enabled (idle) and resumes the script where a reselection is taken. At a
-- phase mismatch inside the data move it saves the data pointer (the count and address
-- the move had left) into the table entry, as SAVE DATA POINTERS asks. At the end it
-- checks the status byte.

local SCNTL1_RESELECTION = 0x20
local entry              -- the table entry of the data buffer: count, then address
local disconnects, saves = 0, 0

function on_start()
  entry = script.table_entry("buffer")
  log(string.format("READ of 16 blocks into the buffer at 0x%08x", mem.read32(entry + 4)))
end

function on_stop(stop)
  if stop.causes.phase_mismatch then
    -- DBC and DNAD hold what is left of the move: that is the pointer to save.
    mem.write32(entry, reg.read("DBC"))
    mem.write32(entry + 4, reg.read("DNAD"))
    saves = saves + 1
    resume("phase_loop")
  elseif stop.vector == 0xff01 or stop.causes.reselected then
    -- The disconnect's interrupt and the reselection may come as one stop.
    if stop.vector == 0xff01 then disconnects = disconnects + 1 end
    if stop.causes.reselected then
      resume("reselected")
    else
      reg.write("SCNTL1", reg.read("SCNTL1") | SCNTL1_RESELECTION)
      idle()
    end
  elseif stop.vector == 0xff00 then
    local status = mem.read8(script.address("scsi_status"))
    log(string.format("%d disconnects, %d saved pointers, status 0x%02x", disconnects, saves, status))
    finish(status == 0, string.format("status 0x%02x after %d disconnects", status, disconnects))
  else
    finish(false, string.format("stop %d not expected (DSPS 0x%x)", stop.number, stop.dsps))
  end
end
