local x, y = 0.0, 1.0
for i = 1, 9000000 do
    y = y * 0.999999 + 0.25
    x = x + y / 3 - i * 0.0001
end
print(string.format("%.16g", x))
