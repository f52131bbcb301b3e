-- 1,000,000 texts built by concatenation and tostring, measured with #.
local n = 0
for i = 1, 1000000 do
    local t = "item " .. tostring(i)
    n = n + #t
end
print(n)
