-- Each request sends a different short run, so every one is replayed and stored.
local n = 0
request = function()
  n = n + 1
  local body = string.format("60 0\n6 16\n%d 0\n%d 4\n# bench %d %d\n", 100 + n % 97, 1 + n % 13, n, math.random(1, 1000000000))
  return wrk.format("POST", "/api/runs?name=bench", {["Content-Type"] = "text/plain"}, body)
end
