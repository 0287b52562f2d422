-- Each request sends the same whole ten-stage run with a different comment line, so
-- every one is replayed from its first tick to its last. The first is stored; the rest
-- are the same play and answered 409 once replayed, which skips only the write.
local f = assert(io.open(os.getenv("ZELQ_WHOLE_RUN"), "r"))
local run = f:read("*a")
f:close()
local n = 0
request = function()
  n = n + 1
  return wrk.format("POST", "/api/runs?name=bench", {["Content-Type"] = "text/plain"},
                    run .. string.format("# bench %d %d\n", n, math.random(1, 1000000000)))
end
