-- retry.lua: the driver's side of RETRY.SS, with a watchdog.
--
-- After the disconnect the chip is left halted, reselection enabled, and a watchdog
-- is set. A reselection in time cancels it. When it fires, the driver resets the SCSI
-- bus (the reset bit of SCNTL1 set, then cleared: a pulse); at the reset's stop it
-- clears the disconnect bit of the IDENTIFY message and issues the command again.

local SCNTL1_RESET, SCNTL1_RESELECTION = 0x08, 0x20
local WATCHDOG_US = 250000
local watchdog
local tries = 1

local function reset_bus()
  watchdog = nil
  log(string.format("no reselection within %d us: bus reset", WATCHDOG_US))
  local scntl1 = reg.read("SCNTL1")
  reg.write("SCNTL1", scntl1 | SCNTL1_RESET)
  reg.write("SCNTL1", scntl1 & ~SCNTL1_RESET)
end

function on_stop(stop)
  if stop.causes.scsi_reset then
    local identify = script.address("identify")
    mem.write8(identify, mem.read8(identify) & ~0x40)
    tries = tries + 1
    log(string.format("try %d, without disconnecting", tries))
    resume("start")
  elseif stop.vector == 0xff01 then
    reg.write("SCNTL1", reg.read("SCNTL1") | SCNTL1_RESELECTION)
    watchdog = after_us(WATCHDOG_US, reset_bus)
    idle()
  elseif stop.causes.reselected then
    if watchdog then cancel(watchdog) end
    resume("reselected")
  elseif stop.vector == 0xff00 then
    local status = mem.read8(script.address("scsi_status"))
    finish(status == 0, string.format("status 0x%02x after %d tries", status, tries))
  else
    finish(false, string.format("stop %d not expected: %s", stop.number, table.concat(stop.causes, ", ")))
  end
end
