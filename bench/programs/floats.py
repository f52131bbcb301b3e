x = 0.0
y = 1.0
for i in range(1, 9000001):
    y = y * 0.999999 + 0.25
    x = x + y / 3 - i * 0.0001
print("%.16g" % x)
