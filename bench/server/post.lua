-- Each request sends a different short play that scores, so every one is replayed and
-- stored: the same buttons after a different number of earlier draws make other items.
local n = 0
request = function()
  n = n + 1
  local body = string.format("# draws %d\n2 0\n1 128\n%d 0\n1 32\n1 66\n1 98\n1 66\n1 98\n6 66\n%d 1\n300 0\n",
                             n, 64 + n % 40, n % 13)
  return wrk.format("POST", "/api/runs?name=bench", {["Content-Type"] = "text/plain"}, body)
end
